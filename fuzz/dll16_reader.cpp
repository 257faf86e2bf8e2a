// The 16-bit resource-library reader over arbitrary bytes.
#include "qzdll16.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QZDLL16MemorySource source(data, static_cast<std::int64_t>(size));
    QZDLL16Table table;
    if (!QZDLL16Table::parse(source, table))
        return 0;
    for (const char* type : {"ASEQ", "WAVE", "BITMAP", "CURSOR", "NFNT", ""}) {
        const QZDLL16Table::Type* rec = table.findType(type);
        if (!rec)
            continue;
        for (const QZDLL16Table::Resource& r : rec->resources) {
            table.isNamed(*rec, r);
            if (const QZDLL16Table::Resource* found =
                    table.findResource(*rec, static_cast<std::int16_t>(r.id)))
                if (found->inFile && found->byteSize > 0) {
                    // The volatile read forces a real load of the resource's last byte, so a range
                    // reaching past the input shows up under a memory checker. With byteOffset 10
                    // and byteSize 4 it reads data[13]; a byteSize of 0 is kept out because the
                    // index would then fall before the resource.
                    volatile std::uint8_t last = data[found->byteOffset + found->byteSize - 1];
                    (void)last;
                }
        }
    }
    return 0;
}
