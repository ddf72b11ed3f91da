#pragma once
// What a set of repeated measurements says: the middle, the spread, the extremes.

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct Summary {
    std::size_t count = 0;
    double median = 0;
    double lowerQuartile = 0;
    double upperQuartile = 0;
    double minimum = 0;
    double maximum = 0;
    double mean = 0;
};

Summary summarize(std::vector<double> samples);

// "12.34 ms (IQR 12.10 .. 12.60, range 11.90 .. 14.20)", each sample scaled first.
std::string describe(const Summary& summary, double scale, const char* unit);

}
