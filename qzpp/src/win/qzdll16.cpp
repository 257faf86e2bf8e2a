// The resource table of a 16-bit resource library and the reader's look-ups on it.
#include "qzdll16.h"

#include "qzres.h"
#include "win/resources.h"

#include <cstring>

const QZDLL16Table::Type* QZDLL16Table::findType(const char* typeName) const {
    if (!valid || !typeName)
        return nullptr;
    const char* asked = QZResFile::typeNumberOf(typeName);
    // With a name table the search leaves out types[0].
    std::size_t start = hasNameTable ? 1 : 0;
    if (win::IS_INTRESOURCE(asked)) {
        // Numbered types are stored with the top bit set, so a request for type 10 is compared as
        // 0x800A.
        auto number = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(asked) | 0x8000);
        for (std::size_t i = start; i < types.size(); ++i)
            if (types[i].value == number)
                return &types[i];
        return nullptr;
    }
    // The name table has the last word here: a name it lacks, or whose type is not listed, gives
    // null without trying the types' own names.
    if (hasNameTable) {
        for (const NameEntry& e : names) {
            if (e.typeName != typeName)
                continue;
            for (std::size_t i = start; i < types.size(); ++i)
                if (types[i].value == e.type)
                    return &types[i];
            return nullptr;
        }
        return nullptr;
    }
    // Names match exactly: equal lengths and characters, case-sensitively.
    for (const Type& t : types)
        if (!(t.value & 0x8000) && t.name == typeName)
            return &t;
    return nullptr;
}

const QZDLL16Table::Resource* QZDLL16Table::findResource(const Type& type, std::int16_t id) const {
    for (const Resource& r : type.resources) {
        // The top bit is ignored on both sides, so 5 matches 0x8005 and, with a name table, 0x0005
        // as well. The first match in table order wins.
        if ((r.id & 0x7FFF) != (static_cast<std::uint16_t>(id) & 0x7FFF))
            continue;
        // Without a name table only numbered records answer a number.
        if (!hasNameTable && !(r.id & 0x8000))
            continue;
        return &r;
    }
    return nullptr;
}

bool QZDLL16Table::isNamed(const Type& type, const Resource& res) const {
    if (!hasNameTable)
        return !(res.id & 0x8000);
    // The type matches with or without its top bit in the entry, but the resource id must be equal
    // in all 16 bits.
    for (const NameEntry& e : names)
        if ((e.type | 0x8000) == type.value && e.resource == res.id)
            return true;
    return false;
}
