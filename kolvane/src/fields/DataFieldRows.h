#pragma once

// The rows of the field table, generated from the product's field list
// (generated/DataFieldRows.cpp).

#include "kolvane/DataFieldTable.h"

struct sDataFieldRow {
    eFieldDataType type;
    const char* tag; // null: none
    ULONGLONG flags;
    UINT nameId;         // 0: none
    int associatedField; // -1: none
    eDataFieldFormat format;
    DWORD reserved;
};

inline constexpr int kDataFieldRowCount = 651;
inline constexpr int kDataFieldRowsPerPage = 64;
inline constexpr int kDataFieldPageCount = 11;

extern const sDataFieldRow g_dataFieldRows[kDataFieldRowCount];
