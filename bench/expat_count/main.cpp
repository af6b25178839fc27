// The floor the worksheet reader is measured against: counts the cells
// (<c> elements) of a worksheet part given on standard input with a bare
// expat pass, in the same 64 KiB chunks the reader takes. Prints the count.
//
//   unzip -p BOOK.xlsx xl/worksheets/sheet1.xml | si_bench_expat_count

#include <expat.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kChunkBytes = 1 << 16;

void OnStart(void* data, const char* name, const char**) {
    // "c", or "x:c" when the writer gave the namespace a prefix.
    const char* colon = std::strchr(name, ':');
    const char* local = colon ? colon + 1 : name;
    if (local[0] == 'c' && local[1] == '\0') ++*static_cast<long long*>(data);
}

}  // namespace

int main() {
    long long cells = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &cells);
    XML_SetStartElementHandler(parser, OnStart);
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kChunkBytes);
        if (!buffer) return 1;
        const size_t got = std::fread(buffer, 1, kChunkBytes, stdin);
        const bool last = got < size_t(kChunkBytes);
        if (XML_ParseBuffer(parser, int(got), last) != XML_STATUS_OK) {
            std::fprintf(stderr, "XML error: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
            return 1;
        }
        if (last) break;
    }
    XML_ParserFree(parser);
    std::printf("%lld\n", cells);
    return 0;
}
