#include "bench/figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velomir::bench {

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  rank = std::clamp<std::size_t>(rank, 1, values.size());
  return values[rank - 1];
}

Summary summarize(const std::vector<double>& values) {
  Summary summary;
  summary.count = values.size();
  if (values.empty()) return summary;
  summary.min = *std::min_element(values.begin(), values.end());
  summary.max = *std::max_element(values.begin(), values.end());
  summary.median = percentile(values, 50);
  summary.p99 = percentile(values, 99);
  return summary;
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string min_median_max(const Summary& summary, int decimals) {
  return fixed(summary.min, decimals) + " / " + fixed(summary.median, decimals) + " / " +
         fixed(summary.max, decimals);
}

std::string table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths(header.size(), 0);
  auto widen = [&](const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  };
  widen(header);
  for (const auto& row : rows) widen(row);

  auto line = [&](const std::vector<std::string>& row) {
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      std::string cell = i < row.size() ? row[i] : "";
      std::string pad(widths[i] - cell.size(), ' ');
      text += i == 0 ? cell + pad : pad + cell;
      text += i + 1 < widths.size() ? "  " : "\n";
    }
    return text;
  };
  std::string text = line(header);
  std::size_t total = 0;
  for (auto width : widths) total += width + 2;
  text += std::string(total - 2, '-') + "\n";
  for (const auto& row : rows) text += line(row);
  return text;
}

std::string summary_line(const std::string& figure, const std::string& velomir, const std::string& reference,
                         const std::string& note) {
  return "SUMMARY\t" + figure + "\t" + velomir + "\t" + reference + "\t" + note + "\n";
}

}  // namespace velomir::bench
