// Summaries of repeated measurements and the plain-text tables the benchmarks print.
#pragma once

#include <string>
#include <vector>

namespace velomir::bench {

struct Summary {
  std::size_t count = 0;
  double min = 0;
  double median = 0;
  double p99 = 0;
  double max = 0;
};

// Nearest-rank percentile (0 < p <= 100) of a non-empty sample.
double percentile(std::vector<double> values, double p);

Summary summarize(const std::vector<double>& values);

// Fixed-point text with `decimals` digits after the point.
std::string fixed(double value, int decimals);

// "min / median / max" of a summary.
std::string min_median_max(const Summary& summary, int decimals);

// Columns padded to their widest cell; the first column left-aligned, the rest right.
std::string table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);

// One line for bench/run.sh's summary table: "SUMMARY<TAB>figure<TAB>velomir<TAB>reference<TAB>note".
std::string summary_line(const std::string& figure, const std::string& velomir, const std::string& reference,
                         const std::string& note);

}  // namespace velomir::bench
