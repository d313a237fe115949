#pragma once
// One Java VM for the whole test program (a process can start only one): started on first use with
// the bridge classes and the stand-in activity on its class path and the VM's own JNI checks on,
// whose complaints are kept so that a test can show there were none.

#include <jni.h>
#include <string>

namespace jvmtest
{
JavaVM* Vm();
JNIEnv* Env();
// What the VM printed since the last call (its JNI check warnings among it).
std::string TakeVmOutput();
// A new stand-in activity (a local reference of the calling thread).
jobject NewStandInActivity(JNIEnv* env);
} // namespace jvmtest
