// One libFuzzer program: runs the target that the build names and aborts, with what failed, on
// the first input that breaks one of its checks.
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const FuzzTarget& ThisTarget()
{
    for (const FuzzTarget& target : kFuzzTargets) {
        if (std::strcmp(target.pszName, BRIMLO_FUZZ_TARGET) == 0)
            return target;
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const BYTE* pData, std::size_t nSize)
{
    const std::string failure = ThisTarget().pfnRun(pData, nSize);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz-%s: %s\n", BRIMLO_FUZZ_TARGET, failure.c_str());
        std::abort();
    }
    return 0;
}
