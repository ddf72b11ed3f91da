/*
 * Reduces samples to a Summary by sorting them and reading the quantiles and extremes off the
 * sorted order, then formats it as one line of text.
 */
#include "Statistics.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace bench {

namespace {

// Linear interpolation between the closest ranks of sorted samples.
double quantile(const std::vector<double>& sorted, double fraction)
{
    // For 1, 2, 3, 4 and the fraction 0.25 the position is 0.75, so the result lies three quarters
    // of the way from 1 to 2: 1.75. The samples must not be empty, or the size less one wraps
    // around.
    const double position = fraction * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    // At the last rank there is no sample above, so it stands in for its own neighbour.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * weight;
}

}

Summary summarize(std::vector<double> samples)
{
    Summary summary;
    summary.count = samples.size();
    if (samples.empty())
        return summary;
    std::sort(samples.begin(), samples.end());
    summary.median = quantile(samples, 0.5);
    summary.lowerQuartile = quantile(samples, 0.25);
    summary.upperQuartile = quantile(samples, 0.75);
    summary.minimum = samples.front();
    summary.maximum = samples.back();
    summary.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    return summary;
}

std::string describe(const Summary& summary, double scale, const char* unit)
{
    char text[160];
    std::snprintf(text, sizeof text, "%.3f %s (IQR %.3f .. %.3f, range %.3f .. %.3f)", summary.median * scale, unit,
                  summary.lowerQuartile * scale, summary.upperQuartile * scale, summary.minimum * scale,
                  summary.maximum * scale);
    return text;
}

}
