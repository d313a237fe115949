#include "platform/core/Log.h"

int main(int argc, char** argv)
{
    sq::Log::Info("squishlane");
    return 0;
}
