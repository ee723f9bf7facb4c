#pragma once

#include <vector>

#include "rf/complex.h"
#include "rf/rf_conversions.h"
#include "rf/sparam_list.h"

namespace korvex::sim {

// Matrix steps of the sweep kernel, done in place on reusable storage so that a sweep allocates
// nothing per frequency point beyond its output.
class ZWorkspace {
  public:
    // m <- m^-1 by Gauss-Jordan with the same pivoting and singular fallback (identity) as
    // ComplexMatrix::inverse.
    void invertInPlace(ComplexMatrix& m);

    // Z = 50 (I + S)(I - S)^-1 with S read row by row from the first n*n values.
    void sToZ(const Complex* values, int n, ComplexMatrix& z);
    // S = (Z - 50 I)(Z + 50 I)^-1 written row by row into out (resized to n*n).
    void zToS(const ComplexMatrix& z, SParamList& out);

    // Z[k][k] += z.
    static void seriesUpdate(ComplexMatrix& z, int k, const Complex& zs) { z.at(k, k) += zs; }
    // Adds the admittance y from port k to ground: Z <- (Z^-1 + y e_k e_k^T)^-1.
    void shuntUpdate(ComplexMatrix& z, int k, const Complex& y);

  private:
    ConversionScratch scratch_;
};

}  // namespace korvex::sim
