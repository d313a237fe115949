#include "tests/jni/JvmEnvironment.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
// The Java VM takes SIGSEGV for its own null checks and keeps its start-up allocations until the
// process ends: under AddressSanitizer this program leaves both to the VM. The game's code in it is
// still checked for every other fault.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:detect_leaks=0";
}
#endif

namespace jvmtest
{
namespace
{
std::mutex g_outputLock;
std::string g_output;

jint JNICALL CaptureOutput(FILE*, const char* format, va_list args)
{
    char line[2048];
    int n = std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> lock(g_outputLock);
    g_output += line;
    return n;
}

JavaVM* Start()
{
    std::string classPath = std::string("-Djava.class.path=") + SQ_HOST_JAR;
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        // The test program keeps its own signal handlers for what it can.
        {const_cast<char*>("-Xrs"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&CaptureOutput)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    return vm;
}
} // namespace

JavaVM* Vm()
{
    static JavaVM* vm = Start();
    return vm;
}

JNIEnv* Env()
{
    JavaVM* vm = Vm();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_OK) return env;
    vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    return env;
}

std::string TakeVmOutput()
{
    std::lock_guard<std::mutex> lock(g_outputLock);
    std::string out;
    out.swap(g_output);
    return out;
}

jobject NewStandInActivity(JNIEnv* env)
{
    jclass cls = env->FindClass("com/squishlane/standin/StandInActivity");
    if (!cls) return nullptr;
    jmethodID make = env->GetMethodID(cls, "<init>", "()V");
    jobject activity = env->NewObject(cls, make);
    env->DeleteLocalRef(cls);
    return activity;
}
} // namespace jvmtest
