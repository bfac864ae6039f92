#include "base/text/collation.h"

#include <unicode/ucol.h>

#include <memory>

namespace sitora::text {
namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

UCollator* ChineseCollator() {
    // One per thread: a collator is not to be shared between threads.
    thread_local const std::unique_ptr<UCollator, CollatorCloser> collator([] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* opened = ucol_open("zh", &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }());
    return collator.get();
}

}  // namespace

std::string ChineseSortKey(std::string_view utf8) {
    UCollator* collator = ChineseCollator();
    if (!collator) return std::string(utf8);  // no collation data: code point order
    UCharIterator text;
    uiter_setUTF8(&text, utf8.data(), static_cast<int32_t>(utf8.size()));
    std::string key;
    // The key in pieces, as ucol_nextSortKeyPart gives a key of any length.
    uint32_t state[2] = {0, 0};
    char part[256];
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t got = ucol_nextSortKeyPart(collator, &text, state, reinterpret_cast<uint8_t*>(part), sizeof part, &status);
        if (U_FAILURE(status)) return std::string(utf8);
        key.append(part, static_cast<std::size_t>(got));
        if (got < static_cast<int32_t>(sizeof part)) break;
    }
    return key;
}

}  // namespace sitora::text
