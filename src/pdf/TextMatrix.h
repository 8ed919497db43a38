// An affine matrix of the PDF format, [a b c d e f]: a point (x, y) maps to
// (a x + c y + e, b x + d y + f). Products read left to right as the format
// writes them: (M × N) applies M first.
#pragma once

#include <cmath>

namespace pdf {

struct Point {
  double x = 0, y = 0;
};

struct TextMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static TextMatrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

  TextMatrix operator*(const TextMatrix& n) const {
    return {a * n.a + b * n.c,       a * n.b + b * n.d,       c * n.a + d * n.c,
            c * n.b + d * n.d,       e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
  }
  Point apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
  Point apply(const Point& p) const { return apply(p.x, p.y); }
  // The inverse; a singular matrix gives the identity (nothing shown with it
  // can be placed anyway).
  TextMatrix inverted() const {
    const double det = a * d - b * c;
    if (std::abs(det) < 1e-12) return {};
    return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
  }
};

inline double distance(const Point& p, const Point& q) { return std::hypot(p.x - q.x, p.y - q.y); }

}  // namespace pdf
