#include "fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

void startQtApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace fuzzing
