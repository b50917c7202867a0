// The benchmarks' console report, which also keeps each benchmark's time
// per iteration for the ratios printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvane {

// Keeps each benchmark's time per iteration for the ratios at the end: the
// median when it is repeated, the single run otherwise.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            const double t = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    ns[name] = t;
                    from_median.insert(name);
                }
            } else if (run.iterations > 0 && !from_median.count(name)) {
                ns[name] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns;
    std::set<std::string> from_median;
};

inline void print_ratio(const RatioReporter& r, const char* what, const std::string& a, const std::string& b) {
    auto ia = r.ns.find(a), ib = r.ns.find(b);
    if (ia == r.ns.end() || ib == r.ns.end() || ib->second <= 0) return;
    std::printf("%-58s %12.1f ns / %12.1f ns = %8.2f\n", what, ia->second, ib->second, ia->second / ib->second);
}

}  // namespace orvane
