// A point estimate with an interval and the interval's confidence: what the comparison decides,
// and what the store keeps and gives back, the same figures.
#pragma once

struct Estimate {
    double value = 0;
    double low = 0;
    double high = 0;
    double confidence = 0;
};
