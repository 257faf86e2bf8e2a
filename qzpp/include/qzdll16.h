// The resource table of a 16-bit resource library and the reader's look-ups on it.
#pragma once

#include "win/neres.h"

#include <cstdint>

using QZDLL16Source = win::NeSource;
using QZDLL16MemorySource = win::NeMemorySource;

struct QZDLL16Table : win::NeTable {
    static bool parse(QZDLL16Source& source, QZDLL16Table& out) {
        return win::NeTable::parse(source, out);
    }
    // The record of a type name (standard names by number); null when there is none.
    const Type* findType(const char* typeName) const;
    // The first resource of the type with that number; null when there is none.
    const Resource* findResource(const Type& type, std::int16_t id) const;
    // Whether a record of the type is named (through its id or the name table).
    bool isNamed(const Type& type, const Resource& res) const;
};
