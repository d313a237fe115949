#pragma once
// The host bridge of a phone build: the game's host calls become calls of the hosting activity's
// Java methods by name, through JNI, and the activity's answers come back through two native
// methods that the host registers on the Java class "com.squishlane.host.NativeBridge".
//   calls      Call/CallStatic/NewObject name a method; the Java side (HostReflection) picks the
//              public method the arguments fit and runs it. Arguments go as booleans, ints, longs,
//              strings (as UTF-16, so any UTF-8 text and embedded NULs survive), long[] and int[],
//              objects and tasks (a Java Runnable that runs the task on the thread that runs it).
//   objects    Java objects come back as handles holding a global reference, freed by Release;
//              local references are released before each call returns.
//   failures   an exception thrown on the Java side is caught and cleared, logged as one error line
//              naming the method, and the call fails with the exception's text.
//   answers    NativeBridge.answer(object, method, text) may run on any Java thread; the answer is
//              queued and delivered to the world's host-message channel by Pump on the game thread.
// Calls may come from the game thread or from a task the activity runs on its UI thread.

#include "platform/host/HostBridge.h"

#include <jni.h>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sq
{
class JniHost : public HostBridge
{
public:
    static constexpr const char* BRIDGE_CLASS = "com.squishlane.host.NativeBridge";
    static constexpr const char* REFLECTION_CLASS = "com.squishlane.host.HostReflection";
    static constexpr const char* TASK_CLASS = "com.squishlane.host.NativeTask";
    static constexpr int DEFAULT_VIBRATION_MS = 400;

    // `activity` may be any reference; the host keeps a global one. The bridge classes are loaded
    // by the activity's own class loader (a native thread's FindClass sees only system classes).
    // Ready() is false, with one error logged, when the VM or those classes are missing.
    JniHost(JavaVM* vm, jobject activity);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    bool Ready() const { return m_ready; }

    HostObject CurrentActivity() override { return m_activity; }
    HostObject FindClass(const std::string& className) override;
    HostResult NewObject(const std::string& className, const HostArgs& args) override;
    HostResult CallStatic(HostObject cls, const std::string& method, const HostArgs& args) override;
    HostResult Call(HostObject target, const std::string& method, const HostArgs& args) override;
    void Release(HostObject object) override;
    std::string OperatingSystem() override;
    void DefaultVibration() override;
    void Pump(World& world, float unscaledSeconds) override;

    // Opens a web address through the activity's "openAddress" (a view intent on a phone).
    bool OpenAddress(const std::string& address);

    // Java objects held for the game, the permanent ones (activity, classes) included.
    size_t ObjectCount() const;
    // Answers received and not yet delivered.
    size_t PendingAnswers() const;
    // The local object of a handle, for tests that inspect what the Java side holds; null if none.
    jobject LocalRef(JNIEnv* env, HostObject handle) const;
    // The calling thread's JNI environment, attaching the thread to the VM when it is not.
    JNIEnv* Env() const;

private:
    struct Entry
    {
        jobject global = nullptr;
        bool permanent = false;
    };
    struct Answer
    {
        std::string object, method, text;
    };
    enum class Target
    {
        Object,
        Class
    };

    bool LoadClasses(JNIEnv* env, jobject activity);
    HostObject Hold(JNIEnv* env, jobject local, bool permanent);
    HostResult Invoke(Target kind, HostObject target, const std::string& method, const HostArgs& args);
    // Null and an error text when an argument cannot be passed (a released object).
    jobjectArray ToJava(JNIEnv* env, const HostArgs& args, std::string& error);
    jobject ToJava(JNIEnv* env, const HostValue& value, std::string& error);
    HostValue FromJava(JNIEnv* env, jobject value);
    // The exception's text when one is pending (then logged once and cleared); empty otherwise.
    std::string TakeException(JNIEnv* env, const std::string& method);
    bool OnGameThread() const { return std::this_thread::get_id() == m_gameThread; }

    static void JNICALL NativeSendMessage(JNIEnv* env, jclass, jlong host, jstring object, jstring method,
                                          jstring message);
    static void JNICALL NativeRunTask(JNIEnv* env, jclass, jlong host, jlong task);

    JavaVM* m_vm = nullptr;
    bool m_ready = false;
    jlong m_id = 0;
    std::thread::id m_gameThread;
    HostObject m_activity;

    // Global references to the classes and the method ids the host uses on every call.
    jclass m_reflection = nullptr, m_bridge = nullptr, m_task = nullptr;
    jclass m_boolean = nullptr, m_integer = nullptr, m_long = nullptr, m_string = nullptr, m_object = nullptr;
    jclass m_longArray = nullptr, m_intArray = nullptr;
    jobject m_void = nullptr;
    jmethodID m_call = nullptr, m_callStatic = nullptr, m_construct = nullptr, m_findClass = nullptr;
    jmethodID m_describeSystem = nullptr, m_setHost = nullptr, m_newTask = nullptr, m_toString = nullptr;
    jmethodID m_boolValueOf = nullptr, m_intValueOf = nullptr, m_longValueOf = nullptr;
    jmethodID m_boolValue = nullptr, m_intValue = nullptr, m_longValue = nullptr;

    mutable std::mutex m_lock; // objects, classes, tasks, answers
    std::unordered_map<uint64_t, Entry> m_objects;
    std::unordered_map<std::string, HostObject> m_classes;
    std::unordered_map<int64_t, HostTask> m_tasks;
    std::vector<Answer> m_answers;
    std::vector<std::string> m_deferredErrors;
    uint64_t m_nextObject = 1;
    int64_t m_nextTask = 1;
};
} // namespace sq
