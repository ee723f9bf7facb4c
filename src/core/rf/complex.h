#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace korvex {

// A complex value. Division by an exact zero yields zero rather than infinity so that a sweep
// never stops on one degenerate point (a line of zero impedance, an unloaded port).
struct Complex {
    double re = 0.0;
    double im = 0.0;

    constexpr Complex() = default;
    constexpr Complex(double r, double i = 0.0) : re(r), im(i) {}

    constexpr Complex operator+(const Complex& y) const { return {re + y.re, im + y.im}; }
    constexpr Complex operator-(const Complex& y) const { return {re - y.re, im - y.im}; }
    constexpr Complex operator*(const Complex& y) const {
        return {re * y.re - im * y.im, re * y.im + im * y.re};
    }
    constexpr Complex operator*(double k) const { return {re * k, im * k}; }
    constexpr Complex operator/(const Complex& y) const {
        // Parts between 2^-480 and 2^480 (or zero) keep every product and |y|^2 well inside a
        // double, so the textbook formula is exact to rounding there; anything else is divided
        // part by part at scaled exponents, so that every quotient a double holds comes out right.
        const auto plain = [](double v) {
            const double a = v < 0 ? -v : v;
            return a == 0.0 || (a >= 0x1p-480 && a <= 0x1p480);
        };
        if (plain(re) && plain(im) && plain(y.re) && plain(y.im) && (y.re != 0.0 || y.im != 0.0)) {
            const double m = y.re * y.re + y.im * y.im;
            return {(re * y.re + im * y.im) / m, (im * y.re - re * y.im) / m};
        }
        return scaledQuotient(*this, y);
    }
    constexpr Complex operator/(double k) const { return *this / Complex(k, 0.0); }
    constexpr Complex operator-() const { return {-re, -im}; }
    Complex& operator+=(const Complex& y) { return *this = *this + y; }
    Complex& operator-=(const Complex& y) { return *this = *this - y; }
    Complex& operator*=(const Complex& y) { return *this = *this * y; }
    Complex& operator/=(const Complex& y) { return *this = *this / y; }
    constexpr bool operator==(const Complex& y) const = default;

    // 1/x, zero for an exact zero.
    constexpr Complex inverse() const { return Complex(1.0, 0.0) / *this; }
    // |x| as std::hypot gives it, so that no magnitude is lost to its square: 1e-200 stays 1e-200
    // rather than 0, and 1e200 stays finite rather than infinite. Where the square is well within a
    // double, its root is taken as it is, which is the same magnitude at a tenth of hypot's cost (a
    // million-point trace pays it per point) and keeps the digits written files have always shown.
    double abs() const {
        const double sq = re * re + im * im;
        if (!(sq < 0x1p-1000) && !(sq > std::numeric_limits<double>::max())) return std::sqrt(sq);
        return std::hypot(re, im);
    }
    double arg() const { return std::atan2(im, re); }

    // x / y for parts whose products would leave a double's range; zero for an exact zero y.
    static Complex scaledQuotient(const Complex& x, const Complex& y);

    static Complex fromPolar(double mag, double angleRad) {
        return {mag * std::cos(angleRad), mag * std::sin(angleRad)};
    }
};

constexpr Complex operator*(double k, const Complex& x) {
    return x * k;
}

// A complex value as m·2^e, m's larger part in [0.5, 1) (or m zero): products and sums of such
// values never leave a double's range, so a product of two transmissions of 1e-160, which a double
// holds only as a rounded subnormal or not at all, keeps every digit. A value with a part that is not
// finite is kept as it is.
struct WideComplex {
    Complex m;
    int e = 0;

    WideComplex() = default;
    WideComplex(const Complex& c);  // NOLINT: every complex value is one

    WideComplex operator*(const WideComplex& y) const;
    WideComplex operator+(const WideComplex& y) const;
    bool isZero() const { return m.re == 0.0 && m.im == 0.0; }
    // The quotient as a complex value, rounded once to a double's range; zero for an exact zero
    // divisor, as Complex's division gives.
    Complex over(const WideComplex& y) const;
};

// General complex matrix, stored row-major in one block.
class ComplexMatrix {
  public:
    ComplexMatrix() = default;
    ComplexMatrix(int rows, int cols)
        : rows_(rows), cols_(cols), data_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {}

    int rows() const { return rows_; }
    int cols() const { return cols_; }

    const Complex& get(int i, int j) const { return data_[index(i, j)]; }
    Complex& at(int i, int j) { return data_[index(i, j)]; }
    const Complex& set(int i, int j, const Complex& v) { return data_[index(i, j)] = v; }
    const std::vector<Complex>& data() const { return data_; }

    ComplexMatrix operator+(const ComplexMatrix& b) const;
    ComplexMatrix operator-(const ComplexMatrix& b) const;
    ComplexMatrix operator*(const Complex& k) const;
    ComplexMatrix operator*(const ComplexMatrix& b) const;
    bool operator==(const ComplexMatrix& b) const = default;

    static ComplexMatrix identity(int n);

    // Gauss-Jordan on [A | I] with partial pivoting. A singular matrix yields the identity.
    ComplexMatrix inverse() const;
    // The same inverse written into `out` (which may be `m` itself), with `scratch` holding the
    // augmented rows, so that sweep loops reuse their storage instead of allocating per point.
    static void inverseInto(const ComplexMatrix& m, ComplexMatrix& out, std::vector<Complex>& scratch);

  private:
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(j);
    }
    int rows_ = 0;
    int cols_ = 0;
    std::vector<Complex> data_;
};

// Chain (ABCD) matrix of a two-port.
struct CMatrix {
    Complex a{1.0, 0.0};
    Complex b{};
    Complex c{};
    Complex d{1.0, 0.0};

    constexpr CMatrix operator*(const CMatrix& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d};
    }
    static constexpr CMatrix identity() { return {}; }
};

}  // namespace korvex
