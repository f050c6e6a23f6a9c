// Side-by-side timing: two sides doing the same work, alternating within
// each repetition (which goes first alternates too), wall time, and the
// median, minimum and maximum of their ratio over the repetitions.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace paired {

inline double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Spread {
  double median = 0, min = 0, max = 0;
};

inline Spread spread(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.min = v.front();
  s.max = v.back();
  return s;
}

struct Figures {
  std::vector<double> ours, plain, ratio;  // seconds per unit, ours / plain
};

// Each side is called with the repetition number and returns the seconds
// one unit of its work took (a batch's wall time over its count).
template <typename Ours, typename Plain>
Figures run(int repetitions, Ours ours, Plain plain) {
  Figures f;
  for (int r = 0; r < repetitions; ++r) {
    double a = 0, b = 0;
    if (r % 2 == 0) {
      a = ours(r);
      b = plain(r);
    } else {
      b = plain(r);
      a = ours(r);
    }
    f.ours.push_back(a);
    f.plain.push_back(b);
    f.ratio.push_back(b > 0 ? a / b : 0);
  }
  return f;
}

// One line per pair: times in `unit` (with its scale from seconds), the
// ratio's median and spread.
inline void print(const std::string &name, const Figures &f, const char *unit = "ms", double scale = 1e3) {
  const Spread a = spread(f.ours), b = spread(f.plain), r = spread(f.ratio);
  std::printf(
      "%-52s ours %.3f %s (%.3f..%.3f), plain %.3f %s (%.3f..%.3f), ratio median %.2f min %.2f max %.2f, %zu "
      "reps\n",
      name.c_str(), a.median * scale, unit, a.min * scale, a.max * scale, b.median * scale, unit,
      b.min * scale, b.max * scale, r.median, r.min, r.max, f.ratio.size());
  std::fflush(stdout);
}

}  // namespace paired
