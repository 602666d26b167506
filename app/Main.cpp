// The program: the one application object and the entry point.
#include "app/BrimloDemoApp.h"
#include "res/Resources.h"

namespace {

CBrimloDemoApp theApp;

} // namespace

int main(int argc, char** argv)
{
    if (!RegisterBrimloDemoResources())
        return 1;
    return AfxWinMain(argc, argv);
}
