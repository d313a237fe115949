/*
 * Carries host calls into the Java VM over JNI and brings Java's answers back. A method call boxes
 * its arguments, goes through a static method of one reflection class and ends as a HostValue or
 * an error text; returned Java objects stay in m_objects as global references, named by number.
 * Java calls back through two native methods that find their host by id: one queues text until
 * Pump hands it to the world, the other runs a stored task. m_lock guards the tables and queues;
 * where both locks are needed, g_registryLock is taken first.
 */
#include "platform/host/jni/JniHost.h"

#include "platform/core/Log.h"
#include "platform/host/jni/JniText.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
// Every call makes its own handful of local references (arguments, names, results); the frame
// drops them all when the call returns, however it returns.
class LocalFrame
{
public:
    // PushLocalFrame answers 0 on success. After a failure there is no frame of ours, and popping
    // would drop the caller's, so the result is remembered for the destructor.
    explicit LocalFrame(JNIEnv* env, jint capacity = 32)
        : m_env(env), m_pushed(env->PushLocalFrame(capacity) == 0)
    {
    }
    ~LocalFrame()
    {
        if (m_pushed) m_env->PopLocalFrame(nullptr);
    }
    // A copy would pop the same frame twice.
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    bool Pushed() const { return m_pushed; }

private:
    JNIEnv* m_env;
    bool m_pushed;
};

// The host the two native methods hand their work to, by the id the Java side was given. A task
// runs under the lock, so a host is never destroyed while one of its tasks runs.
std::recursive_mutex g_registryLock;
// Java holds a number instead of a pointer, so a late callback for a destroyed host finds no entry
// and does nothing.
std::unordered_map<jlong, JniHost*> g_registry;
// Starts at 1 because 0 stands for no host: the destructor passes 0 to setHost and tests m_id
// against it.
jlong g_nextId = 1;

// Threads the host attaches to the VM leave it when they end.
struct Detacher
{
    // Stays null unless Env attached this thread itself, so threads that Java or other code
    // attached are left alone.
    JavaVM* vm = nullptr;
    ~Detacher()
    {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local Detacher t_detacher;

// Only the first argument is traced: a call with "a" and 5 is written with arg "a", and one
// without arguments with an empty arg.
void EmitHost(const std::string& method, const HostArgs& args)
{
    Trace& trace = Trace::Get();
    if (!trace.Active()) return;
    trace.Emit("host",
               OrderedJson{{"method", method}, {"arg", args.empty() ? "" : HostBridge::Describe(args[0])}});
}

// Loads a class through the given loader and returns a global reference, or null with the Java
// exception cleared. The local references made here are left to the caller's LocalFrame.
jclass GlobalClass(JNIEnv* env, jobject loader, jmethodID loadClass, const char* name)
{
    jstring jname = jni::NewJavaString(env, name);
    jobject cls = env->CallObjectMethod(loader, loadClass, jname);
    if (env->ExceptionCheck() || !cls)
    {
        env->ExceptionClear();
        return nullptr;
    }
    return static_cast<jclass>(env->NewGlobalRef(cls));
}

jclass SystemClass(JNIEnv* env, const char* name)
{
    jclass cls = env->FindClass(name);
    if (!cls)
    {
        env->ExceptionClear();
        return nullptr;
    }
    return static_cast<jclass>(env->NewGlobalRef(cls));
}
} // namespace

// Sets up in a fixed order: classes, native methods, registry entry, setHost, activity. An early
// return leaves m_ready false, and the calls then fail with a text or an empty result instead of
// reaching Java.
JniHost::JniHost(JavaVM* vm, jobject activity) : m_vm(vm), m_gameThread(std::this_thread::get_id())
{
    JNIEnv* env = vm ? Env() : nullptr;
    if (!env || !activity)
    {
        Log::Error("Java host: no Java VM or no activity; every host call fails");
        return;
    }
    LocalFrame frame(env);
    if (!LoadClasses(env, activity))
    {
        Log::Error("Java host: the bridge classes (" + std::string(REFLECTION_CLASS) +
                   " and its kin) are missing or incomplete; every host call fails");
        return;
    }
    // The signatures must match the C++ functions: J is a Java long, so (JJ)V is the host id and
    // the task id with no result.
    static const JNINativeMethod natives[] = {
        {const_cast<char*>("sendMessage"),
         const_cast<char*>("(JLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&JniHost::NativeSendMessage)},
        {const_cast<char*>("runTask"), const_cast<char*>("(JJ)V"),
         reinterpret_cast<void*>(&JniHost::NativeRunTask)},
    };
    if (env->RegisterNatives(m_bridge, natives, 2) != 0)
    {
        TakeException(env, "RegisterNatives");
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(g_registryLock);
        m_id = g_nextId++;
        // Registered before setHost hands out the id, so that a callback arriving at once already
        // finds this host.
        g_registry[m_id] = this;
    }
    env->CallStaticVoidMethod(m_bridge, m_setHost, m_id);
    if (!TakeException(env, "setHost").empty()) return;
    // Permanent, so a Release of the activity's handle is ignored and m_activity stays usable for
    // the host's whole life.
    m_activity = Hold(env, activity, true);
    m_ready = true;
}

// Leaves the registry first. Taking its lock waits for a task running on another thread, and later
// callbacks no longer find this host; only then are Java told and the references dropped.
JniHost::~JniHost()
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_registryLock);
        if (m_id) g_registry.erase(m_id);
    }
    JNIEnv* env = m_vm ? Env() : nullptr;
    if (!env) return;
    if (m_bridge && m_setHost && m_id)
    {
        env->CallStaticVoidMethod(m_bridge, m_setHost, jlong(0));
        env->ExceptionClear();
    }
    for (auto& [id, entry] : m_objects)
        env->DeleteGlobalRef(entry.global);
    // Some of these are null when LoadClasses stopped partway, hence the check on each.
    for (jobject ref :
         {static_cast<jobject>(m_reflection), static_cast<jobject>(m_bridge), static_cast<jobject>(m_task),
          static_cast<jobject>(m_boolean), static_cast<jobject>(m_integer), static_cast<jobject>(m_long),
          static_cast<jobject>(m_string), static_cast<jobject>(m_object), static_cast<jobject>(m_longArray),
          static_cast<jobject>(m_intArray), m_void})
        if (ref) env->DeleteGlobalRef(ref);
}

// Gives the calling thread its JNIEnv, attaching the thread when the VM does not know it yet. A
// JNIEnv is valid only on its own thread, so it is fetched for each call and not kept in a member.
JNIEnv* JniHost::Env() const
{
    JNIEnv* env = nullptr;
    jint got = m_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED) return nullptr;
    if (m_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
    // Set only after our own attach; the thread-local destructor then detaches the thread when it
    // ends.
    t_detacher.vm = m_vm;
    return env;
}

// Looks up the classes, method ids and the VOID object that later calls rely on, and returns false
// if one is missing. The classes are held as global references, which also keep the method ids
// valid.
bool JniHost::LoadClasses(JNIEnv* env, jobject activity)
{
    jclass activityClass = env->GetObjectClass(activity);
    jclass classClass = env->FindClass("java/lang/Class");
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (!activityClass || !classClass || !loaderClass) return false;
    jmethodID getLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jmethodID loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    if (!getLoader || !loadClass) return false;
    // The bridge classes belong to the application, and FindClass on a natively attached thread
    // sees only system classes, so they are loaded through the activity's own loader.
    jobject loader = env->CallObjectMethod(activityClass, getLoader);
    if (env->ExceptionCheck() || !loader)
    {
        env->ExceptionClear();
        return false;
    }
    m_reflection = GlobalClass(env, loader, loadClass, REFLECTION_CLASS);
    m_bridge = GlobalClass(env, loader, loadClass, BRIDGE_CLASS);
    m_task = GlobalClass(env, loader, loadClass, TASK_CLASS);
    m_boolean = SystemClass(env, "java/lang/Boolean");
    m_integer = SystemClass(env, "java/lang/Integer");
    m_long = SystemClass(env, "java/lang/Long");
    m_string = SystemClass(env, "java/lang/String");
    m_object = SystemClass(env, "java/lang/Object");
    m_longArray = SystemClass(env, "[J");
    m_intArray = SystemClass(env, "[I");
    if (!m_reflection || !m_bridge || !m_task || !m_boolean || !m_integer || !m_long || !m_string ||
        !m_object || !m_longArray || !m_intArray)
        return false;

    // A failed lookup leaves a Java exception pending, which would make the next lookup illegal.
    // It is cleared here, and the null id is caught by the combined test at the end.
    const auto method = [&](jclass cls, const char* name, const char* sig, bool isStatic)
    {
        jmethodID id = isStatic ? env->GetStaticMethodID(cls, name, sig) : env->GetMethodID(cls, name, sig);
        if (!id) env->ExceptionClear();
        return id;
    };
    m_call = method(m_reflection, "call",
                    "(Ljava/lang/Object;Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;", true);
    m_callStatic = method(m_reflection, "callStatic",
                          "(Ljava/lang/Class;Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;", true);
    m_construct =
        method(m_reflection, "construct", "(Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;", true);
    m_findClass = method(m_reflection, "findClass", "(Ljava/lang/String;)Ljava/lang/Class;", true);
    m_describeSystem = method(m_reflection, "describeSystem", "()Ljava/lang/String;", true);
    m_setHost = method(m_bridge, "setHost", "(J)V", true);
    // Takes the host id and then the task id, the same pair NativeRunTask receives.
    m_newTask = method(m_task, "<init>", "(JJ)V", false);
    m_toString = method(m_object, "toString", "()Ljava/lang/String;", false);
    m_boolValueOf = method(m_boolean, "valueOf", "(Z)Ljava/lang/Boolean;", true);
    m_intValueOf = method(m_integer, "valueOf", "(I)Ljava/lang/Integer;", true);
    m_longValueOf = method(m_long, "valueOf", "(J)Ljava/lang/Long;", true);
    m_boolValue = method(m_boolean, "booleanValue", "()Z", false);
    m_intValue = method(m_integer, "intValue", "()I", false);
    m_longValue = method(m_long, "longValue", "()J", false);
    jfieldID voidField = env->GetStaticFieldID(m_reflection, "VOID", "Ljava/lang/Object;");
    if (!voidField)
    {
        env->ExceptionClear();
        return false;
    }
    // FromJava compares results with this one object to tell a method without a result from one
    // that returned null.
    m_void = env->NewGlobalRef(env->GetStaticObjectField(m_reflection, voidField));
    return m_call && m_callStatic && m_construct && m_findClass && m_describeSystem && m_setHost &&
           m_newTask && m_toString && m_boolValueOf && m_intValueOf && m_longValueOf && m_boolValue &&
           m_intValue && m_longValue && m_void;
}

// Stores a global reference under a new number and returns that number as the handle; a null
// object, or a failed NewGlobalRef, gives the zero handle. Numbers are not reused, so a stale
// handle cannot reach a later object. A permanent entry survives Release.
HostObject JniHost::Hold(JNIEnv* env, jobject local, bool permanent)
{
    if (!local) return {};
    jobject global = env->NewGlobalRef(local);
    if (!global) return {};
    std::lock_guard<std::mutex> lock(m_lock);
    HostObject handle{m_nextObject++};
    m_objects.emplace(handle.id, Entry{global, permanent});
    return handle;
}

// Makes the local reference while still holding m_lock, so a Release on another thread cannot
// delete the global one in between. The object then lives through the call even if its handle is
// released meanwhile. Unknown handles give null.
jobject JniHost::LocalRef(JNIEnv* env, HostObject handle) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_objects.find(handle.id);
    return it == m_objects.end() ? nullptr : env->NewLocalRef(it->second.global);
}

// Clears a pending Java exception, reports it and returns its text, or returns an empty text when
// none was pending. Call it right after a Java call, because most JNI functions may not be used
// while an exception is pending.
std::string JniHost::TakeException(JNIEnv* env, const std::string& method)
{
    if (!env->ExceptionCheck()) return {};
    jthrowable thrown = env->ExceptionOccurred();
    // Must come before toString, which may not be called with the exception still pending.
    env->ExceptionClear();
    std::string text = "an exception";
    if (thrown && m_toString)
    {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, m_toString));
        // toString can throw as well; that second exception is dropped and the general text stays.
        if (env->ExceptionCheck())
            env->ExceptionClear();
        else
            text = jni::FromJavaString(env, described);
        env->DeleteLocalRef(described);
    }
    if (thrown) env->DeleteLocalRef(thrown);
    std::string line = fmt::format("Host method {} threw {}", method, text);
    // The log and the trace belong to the game thread; a task on the UI thread leaves its line there.
    if (OnGameThread())
        Log::Error(line);
    else
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_deferredErrors.push_back(std::move(line));
    }
    return text;
}

// Converts one argument to the object form that reflection takes, with numbers and booleans boxed.
// Null is a valid result for monostate and the zero handle, so failure shows only in `error` or as
// a pending Java exception.
jobject JniHost::ToJava(JNIEnv* env, const HostValue& value, std::string& error)
{
    struct Visitor
    {
        JniHost& host;
        JNIEnv* env;
        std::string& error;
        jobject operator()(std::monostate) const { return nullptr; }
        jobject operator()(bool b) const
        {
            return env->CallStaticObjectMethod(host.m_boolean, host.m_boolValueOf, jboolean(b));
        }
        jobject operator()(int32_t i) const
        {
            return env->CallStaticObjectMethod(host.m_integer, host.m_intValueOf, jint(i));
        }
        jobject operator()(int64_t l) const
        {
            return env->CallStaticObjectMethod(host.m_long, host.m_longValueOf, jlong(l));
        }
        jobject operator()(const std::string& s) const { return jni::NewJavaString(env, s); }
        jobject operator()(const std::vector<int64_t>& v) const
        {
            jlongArray a = env->NewLongArray(jsize(v.size()));
            // An empty vector still gives an array of length zero, not null. A null array means
            // that Java ran out of memory and an exception is pending.
            if (a && !v.empty())
            {
                std::vector<jlong> values(v.begin(), v.end());
                env->SetLongArrayRegion(a, 0, jsize(values.size()), values.data());
            }
            return a;
        }
        jobject operator()(const std::vector<int32_t>& v) const
        {
            jintArray a = env->NewIntArray(jsize(v.size()));
            if (a && !v.empty())
            {
                std::vector<jint> values(v.begin(), v.end());
                env->SetIntArrayRegion(a, 0, jsize(values.size()), values.data());
            }
            return a;
        }
        jobject operator()(HostObject o) const
        {
            if (!o) return nullptr;
            jobject local = host.LocalRef(env, o);
            // A non-zero handle without an entry is an error and not a silent null, so the Java
            // method is not called with an argument the game did not mean.
            if (!local) error = fmt::format("NullPointerException: object#{} was released", o.id);
            return local;
        }
        jobject operator()(const HostTask& task) const
        {
            int64_t id = 0;
            {
                std::lock_guard<std::mutex> lock(host.m_lock);
                id = host.m_nextTask++;
                // The function stays on this side and Java gets only its number. NativeRunTask
                // takes the entry out, so a stored task runs at most once.
                host.m_tasks.emplace(id, task);
            }
            return env->NewObject(host.m_task, host.m_newTask, host.m_id, jlong(id));
        }
    };
    return std::visit(Visitor{*this, env, error}, value);
}

// Builds the Object[] for a reflection call. On null, either `error` holds the reason or a Java
// exception is pending, and callers look at `error` first.
jobjectArray JniHost::ToJava(JNIEnv* env, const HostArgs& args, std::string& error)
{
    jobjectArray array = env->NewObjectArray(jsize(args.size()), m_object, nullptr);
    if (!array) return nullptr;
    for (size_t i = 0; i < args.size(); ++i)
    {
        jobject value = ToJava(env, args[i], error);
        // A null value alone is no failure, because null may be a legitimate argument.
        if (!error.empty() || env->ExceptionCheck()) return nullptr;
        env->SetObjectArrayElement(array, jsize(i), value);
        // Dropped at once, so a long argument list does not fill the 32 places planned for the
        // frame.
        if (value) env->DeleteLocalRef(value);
    }
    return array;
}

// Copies plain results into C++ values and holds anything else as a new, non-permanent object that
// the caller must Release. Java null becomes the zero handle, while the VOID object becomes
// monostate.
HostValue JniHost::FromJava(JNIEnv* env, jobject value)
{
    if (!value) return HostObject{};
    if (env->IsSameObject(value, m_void)) return std::monostate{};
    if (env->IsInstanceOf(value, m_boolean)) return bool(env->CallBooleanMethod(value, m_boolValue));
    if (env->IsInstanceOf(value, m_integer)) return int32_t(env->CallIntMethod(value, m_intValue));
    if (env->IsInstanceOf(value, m_long)) return int64_t(env->CallLongMethod(value, m_longValue));
    if (env->IsInstanceOf(value, m_string)) return jni::FromJavaString(env, static_cast<jstring>(value));
    if (env->IsInstanceOf(value, m_longArray))
    {
        auto a = static_cast<jlongArray>(value);
        std::vector<jlong> values(size_t(env->GetArrayLength(a)));
        env->GetLongArrayRegion(a, 0, jsize(values.size()), values.data());
        return std::vector<int64_t>(values.begin(), values.end());
    }
    if (env->IsInstanceOf(value, m_intArray))
    {
        auto a = static_cast<jintArray>(value);
        std::vector<jint> values(size_t(env->GetArrayLength(a)));
        env->GetIntArrayRegion(a, 0, jsize(values.size()), values.data());
        return std::vector<int32_t>(values.begin(), values.end());
    }
    // Types without a case above, such as Float or String[], end here as handles.
    return Hold(env, value, false);
}

// The common path of Call and CallStatic: resolve the target, convert the arguments, call the
// reflection class and turn an exception into a failure. For Target::Class the handle must name a
// Java class, since it is passed as the Class argument.
HostResult JniHost::Invoke(Target kind, HostObject target, const std::string& method, const HostArgs& args)
{
    if (!m_ready) return HostResult::Failure("no Java host");
    JNIEnv* env = Env();
    if (!env) return HostResult::Failure("this thread cannot reach the Java VM");
    LocalFrame frame(env);
    if (!frame.Pushed()) return HostResult::Failure(TakeException(env, method));
    jobject object = LocalRef(env, target);
    if (!object)
        return HostResult::Failure("NullPointerException: call of " + method +
                                   " on a released or null object");
    std::string error;
    jobjectArray jargs = ToJava(env, args, error);
    // Checked before jargs, because a released handle sets `error` without raising a Java
    // exception for TakeException to report.
    if (!error.empty()) return HostResult::Failure(error);
    if (!jargs) return HostResult::Failure(TakeException(env, method));
    jstring name = jni::NewJavaString(env, method);
    if (!name) return HostResult::Failure(TakeException(env, method));
    jobject result = kind == Target::Class
                         ? env->CallStaticObjectMethod(m_reflection, m_callStatic, object, name, jargs)
                         : env->CallStaticObjectMethod(m_reflection, m_call, object, name, jargs);
    // Taken before FromJava, whose JNI calls are not allowed while an exception is pending.
    std::string thrown = TakeException(env, method);
    if (!thrown.empty()) return HostResult::Failure(thrown);
    return HostResult::Success(FromJava(env, result));
}

// Looks in m_classes first, so repeated lookups share one handle and skip Java. A class that is
// not found is not remembered, and the next call asks Java again.
HostObject JniHost::FindClass(const std::string& className)
{
    if (!m_ready) return {};
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_classes.find(className);
        if (it != m_classes.end()) return it->second;
    }
    JNIEnv* env = Env();
    if (!env) return {};
    LocalFrame frame(env);
    jstring name = jni::NewJavaString(env, className);
    jobject cls = name ? env->CallStaticObjectMethod(m_reflection, m_findClass, name) : nullptr;
    if (!TakeException(env, "findClass").empty() || !cls) return {};
    // Permanent, because the cached handle is given to many callers and a Release by one must not
    // break it for the others.
    HostObject handle = Hold(env, cls, true);
    std::lock_guard<std::mutex> lock(m_lock);
    // The lock was free during the Java call, so another thread may have added the class; emplace
    // then keeps that entry and its handle is returned.
    return m_classes.emplace(className, handle).first->second;
}

HostResult JniHost::NewObject(const std::string& className, const HostArgs& args)
{
    if (!m_ready) return HostResult::Failure("no Java host");
    JNIEnv* env = Env();
    if (!env) return HostResult::Failure("this thread cannot reach the Java VM");
    LocalFrame frame(env);
    std::string error;
    jobjectArray jargs = ToJava(env, args, error);
    if (!error.empty()) return HostResult::Failure(error);
    jstring name = jni::NewJavaString(env, className);
    if (!jargs || !name) return HostResult::Failure(TakeException(env, "<init>"));
    jobject created = env->CallStaticObjectMethod(m_reflection, m_construct, name, jargs);
    std::string thrown = TakeException(env, className + ".<init>");
    if (!thrown.empty()) return HostResult::Failure(thrown);
    // The caller owns this handle; the Java object stays referenced until Release or the end of
    // the host.
    return HostResult::Success(Hold(env, created, false));
}

HostResult JniHost::CallStatic(HostObject cls, const std::string& method, const HostArgs& args)
{
    return Invoke(Target::Class, cls, method, args);
}

HostResult JniHost::Call(HostObject target, const std::string& method, const HostArgs& args)
{
    // Traces only calls made through m_activity's own handle on the game thread. Handles are
    // compared, not Java objects, so the activity obtained under another number is not traced.
    if (target && target == m_activity && OnGameThread()) EmitHost(method, args);
    return Invoke(Target::Object, target, method, args);
}

// Removes the entry under the lock and deletes the reference after it. A second Release, an
// unknown handle or a permanent one returns early without effect.
void JniHost::Release(HostObject object)
{
    jobject global = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_objects.find(object.id);
        if (it == m_objects.end() || it->second.permanent) return;
        global = it->second.global;
        m_objects.erase(it);
    }
    if (JNIEnv* env = Env()) env->DeleteGlobalRef(global);
}

std::string JniHost::OperatingSystem()
{
    if (!m_ready) return {};
    JNIEnv* env = Env();
    if (!env) return {};
    LocalFrame frame(env);
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(m_reflection, m_describeSystem));
    if (!TakeException(env, "describeSystem").empty()) return {};
    return jni::FromJavaString(env, text);
}

void JniHost::DefaultVibration()
{
    // When the host is not ready or the call fails, Object() gives the zero handle and the method
    // ends quietly.
    HostObject vibrator = Call(m_activity, "getSystemService", {std::string("vibrator")}).Object();
    if (!vibrator) return;
    Call(vibrator, "vibrate", {int64_t(DEFAULT_VIBRATION_MS)});
    // getSystemService returned a fresh handle; without this, each vibration would leave one more
    // entry in m_objects.
    Release(vibrator);
}

// True means only that the activity's method returned without an exception; its return value is
// not looked at.
bool JniHost::OpenAddress(const std::string& address)
{
    return Call(m_activity, "openAddress", {address}).ok;
}

void JniHost::Pump(World& world, float)
{
    std::vector<Answer> answers;
    std::vector<std::string> errors;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapped out so that m_lock is free during delivery: code reached from SendHostMessage
        // may call the host, which takes this non-recursive lock again. Answers queued meanwhile
        // wait for the next Pump.
        answers.swap(m_answers);
        errors.swap(m_deferredErrors);
    }
    for (const std::string& line : errors)
        Log::Error(line);
    for (const Answer& a : answers)
    {
        // Traced before delivery, so the message stands ahead of whatever its receivers trace.
        Trace::Get().Emit("hostmsg",
                          OrderedJson{{"object", a.object}, {"method", a.method}, {"arg", a.text}});
        world.SendHostMessage(a.object, a.method, a.text);
    }
}

// Includes the permanent entries: right after a successful start it is 1, for the activity, and
// each class found adds to it.
size_t JniHost::ObjectCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_objects.size();
}

size_t JniHost::PendingAnswers() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_answers.size();
}

// May arrive on any Java thread, so it only queues the text; the world sees it when Pump runs.
// Answers keep the order in which they were queued.
void JNICALL JniHost::NativeSendMessage(JNIEnv* env, jclass, jlong host, jstring object, jstring method,
                                        jstring message)
{
    // Converted before the locks are taken, which keeps the string work out of the locked part.
    Answer answer{jni::FromJavaString(env, object), jni::FromJavaString(env, method),
                  jni::FromJavaString(env, message)};
    std::lock_guard<std::recursive_mutex> registry(g_registryLock);
    auto it = g_registry.find(host);
    // An answer after the game stopped listening has no one to go to.
    if (it == g_registry.end()) return;
    // The registry lock is still held here, so the host cannot be destroyed before the answer is
    // stored.
    std::lock_guard<std::mutex> lock(it->second->m_lock);
    it->second->m_answers.push_back(std::move(answer));
}

// Runs a stored task on the Java thread that calls in, holding the registry lock throughout.
// Answers from other threads and the host's destruction wait until the task ends, so a task must
// not block on either. An unknown host or task number is ignored.
void JNICALL JniHost::NativeRunTask(JNIEnv*, jclass, jlong host, jlong task)
{
    // Recursive, because a task may call Java code that comes straight back into one of these
    // native methods on the same thread.
    std::lock_guard<std::recursive_mutex> registry(g_registryLock);
    auto it = g_registry.find(host);
    if (it == g_registry.end()) return;
    HostTask run;
    {
        std::lock_guard<std::mutex> lock(it->second->m_lock);
        auto t = it->second->m_tasks.find(task);
        if (t == it->second->m_tasks.end()) return;
        // Moved out so that m_lock is released before the task runs; a task that calls the host
        // would otherwise deadlock on it.
        run = std::move(t->second);
        it->second->m_tasks.erase(t);
    }
    // An exception must not unwind into the Java frames that called the task.
    try
    {
        if (run) run();
    }
    catch (const std::exception& e)
    {
        std::lock_guard<std::mutex> lock(it->second->m_lock);
        // Only queued here, since the log belongs to the game thread; Pump writes it out.
        it->second->m_deferredErrors.push_back(std::string("A host task failed: ") + e.what());
    }
}
} // namespace sq
