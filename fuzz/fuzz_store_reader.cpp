// Feeds arbitrary bytes to the store file reader. Reading must never fail
// hard, and what was read must survive a rewrite: writing the document and
// reading it again gives the same values and the same text. Lines it cannot
// read are written back as they stand, so they may count as damage again.
#include "store/RegDocument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RegDocument doc = RegDocument::parse(input);
    const QByteArray text = doc.serialize();
    const RegDocument again = RegDocument::parse(text);
    if (again.damagedLines() != doc.damagedLines() || again.serialize() != text)
        std::abort();
    if (again.keys().size() != doc.keys().size())
        std::abort();
    for (qsizetype k = 0; k < doc.keys().size(); ++k) {
        const RegKey& a = doc.keys()[k];
        const RegKey& b = again.keys()[k];
        if (a.path != b.path || a.values.size() != b.values.size())
            std::abort();
        for (qsizetype v = 0; v < a.values.size(); ++v) {
            if (a.values[v].name != b.values[v].name || a.values[v].type != b.values[v].type ||
                a.values[v].data != b.values[v].data)
                std::abort();
        }
    }
    return 0;
}
