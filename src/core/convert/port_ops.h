#pragma once

#include <vector>

#include "rf/rf_file.h"

// Port slicing, transposition and renumbering of a data set. Each result keeps the source's
// frequencies in order and its comment block, and carries no format tag.
namespace korvex {

// The two-port of ports a and b: S(a,a), S(b,a), S(a,b), S(b,b) of the source, named
// "<base>_p<a><b>.s2p". Ports outside the source read as zero. The values stay at the references
// of the source, which the result's references keep: the other ports are terminated in their own.
RFFile _sliceToS2p(const RFFile& file, int a, int b);

// New S(i,j) = source S(j,i); named "<base>_transpose.s<N>p".
RFFile _transpose(const RFFile& file);

// New S(i,j) = source S(newToOld[i], newToOld[j]); named "<base>_mapped.s<N>p".
RFFile _applyMapping(const RFFile& file, const std::vector<int>& newToOld);

// The inverse of an old-to-new permutation (entries counted from 1).
std::vector<int> _newToOldFromOldToNew(const std::vector<int>& oldToNew);

// Gives source port k the new number v and the port that held v k's old number, so that the list
// stays a permutation. False (and nothing changed) when k or v lies outside 1..size or k holds v.
bool setOldToNew(std::vector<int>& oldToNew, int k, int v);

}  // namespace korvex
