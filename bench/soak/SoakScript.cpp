#include "SoakScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

namespace bench {

namespace {

// Where the photo button sits in MainWindow.json, and where flicks stay clear of it.
constexpr double buttonX = 160;
constexpr double buttonY = 441;
constexpr double lowestFlick = 400;

class Writer {
public:
    Writer(const SoakPlan& plan) : random_(plan.seed), plan_(plan) {}

    std::string script()
    {
        const double end = plan_.minutes * 60.0;
        int minute = 1;
        // Each gesture once first, so that all that is made once for good
        // (caches, pools) is made within the first minute.
        flick();
        time_ += 1.0;
        pinch();
        time_ += 1.0;
        tap(true);
        time_ += 1.0;
        tap(false);
        while (time_ < end) {
            // A pause, then one gesture. A capture falls at the end of its
            // minute, or right after a gesture that spans it.
            const double next = time_ + uniform(0.3, 8.0);
            while (minute * 60.0 <= next && minute <= plan_.minutes) {
                line(std::max(minute * 60.0, last_), "capture " + captureOfMinute(plan_, minute));
                ++minute;
            }
            time_ = next;
            if (time_ >= end)
                break;
            const double choice = uniform(0, 1);
            if (choice < 0.6)
                flick();
            else if (choice < 0.9)
                pinch();
            else
                tap(uniform(0, 1) < 0.5);
        }
        for (; minute <= plan_.minutes; ++minute)
            line(std::max(minute * 60.0, last_), "capture " + captureOfMinute(plan_, minute));
        line(std::max(end, last_), "quit");
        return text_.str();
    }

private:
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

    void line(double time, const std::string& event)
    {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.4f ", time);
        text_ << stamp << event << '\n';
        last_ = time;
    }

    static std::string at(const char* finger, double x, double y)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s %.2f %.2f", finger, x, y);
        return text;
    }

    void flick()
    {
        double x = uniform(20, 300);
        double y = uniform(20, lowestFlick);
        line(time_, "down " + at("f", x, y));
        const int moves = static_cast<int>(uniform(0, 4));
        const double dx = uniform(-150, 150) / (moves + 1);
        const double dy = uniform(-150, 150) / (moves + 1);
        for (int i = 0; i <= moves; ++i) {
            time_ += uniform(0.005, 0.12);
            x += dx;
            y += dy;
            line(time_, std::string(i < moves ? "move " : "up ") + at("f", x, y));
        }
    }

    // Fingers apart, then, a little later, back together: the zoom returns
    // to near where it was, and the cube stays on the screen.
    void pinch()
    {
        const double angle = uniform(0, 2 * M_PI);
        const double from = uniform(40, 120);
        const double to = from + uniform(20, 100);
        stretch(angle, from, to);
        time_ += uniform(0.2, 2.0);
        stretch(angle, to, from);
    }

    void stretch(double angle, double from, double to)
    {
        const auto fingers = [angle](double distance, const char* a, const char* b) {
            const double ux = std::cos(angle) * distance / 2;
            const double uy = std::sin(angle) * distance / 2;
            return at(a, 160 + ux, 240 + uy) + " " + at(b, 160 - ux, 240 - uy);
        };
        line(time_, "down " + fingers(from, "a", "b"));
        for (int step = 1; step <= 4; ++step) {
            time_ += uniform(0.01, 0.05);
            line(time_, "move " + fingers(from + (to - from) * step / 4, "a", "b"));
        }
        time_ += 0.02;
        line(time_, "up " + fingers(to, "a", "b"));
    }

    // The picker slides up; a while later its photo or its Cancel is tapped,
    // and it slides away before the next gesture.
    void tap(bool pick)
    {
        line(time_, "down " + at("t", buttonX, buttonY));
        time_ += uniform(0.02, 0.2);
        line(time_, "up " + at("t", buttonX, buttonY));
        time_ += uniform(0.1, 3.0);
        line(time_, pick ? "pick " + plan_.photo : std::string("cancel"));
        time_ += 2.0;
    }

    std::mt19937 random_;
    const SoakPlan& plan_;
    std::ostringstream text_;
    double time_ = 0.5;
    double last_ = 0;
};

}

std::string soakScript(const SoakPlan& plan)
{
    return Writer(plan).script();
}

std::string captureOfMinute(const SoakPlan& plan, int minute)
{
    return plan.captureFolder + "/minute-" + std::to_string(minute) + ".png";
}

}
