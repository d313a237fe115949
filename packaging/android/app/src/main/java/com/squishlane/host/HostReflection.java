package com.squishlane.host;

import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/**
 * Calls by name for the native host: the game names a class, a method and plain arguments (boxed
 * booleans, ints and longs, strings, long[] and int[], objects, runnables); this picks the public
 * method those arguments fit, as the Java compiler would for the same call, and runs it. A method
 * that throws rethrows its own exception, so the native side sees what the activity threw.
 */
public final class HostReflection {
    /** What a void method returns, so the native side can tell it from a null result. */
    public static final Object VOID = new Object();

    private HostReflection() {}

    /** The class of that name, seen by the class loader that loaded the bridge; null when missing. */
    public static Class<?> findClass(String name) {
        try {
            return Class.forName(name, true, HostReflection.class.getClassLoader());
        } catch (ClassNotFoundException | LinkageError e) {
            return null;
        }
    }

    public static Object call(Object target, String name, Object[] args) throws Throwable {
        if (target == null) throw new NullPointerException("call of " + name + " on null");
        return invoke(pick(target.getClass().getMethods(), name, args, false, target.getClass()), target, args);
    }

    public static Object callStatic(Class<?> cls, String name, Object[] args) throws Throwable {
        if (cls == null) throw new NullPointerException("static call of " + name + " on null");
        return invoke(pick(cls.getMethods(), name, args, true, cls), null, args);
    }

    public static Object construct(String className, Object[] args) throws Throwable {
        Class<?> cls = findClass(className);
        if (cls == null) throw new ClassNotFoundException(className);
        if (Modifier.isAbstract(cls.getModifiers()) || cls.isInterface())
            throw new InstantiationException(className);
        Constructor<?> best = (Constructor<?>) pick(cls.getConstructors(), "<init>", args, false, cls);
        try {
            return best.newInstance(args);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    /** "Android OS 10 / API-29 (QKQ1.190910.002)" where the Android build classes answer; else empty. */
    public static String describeSystem() {
        try {
            Class<?> version = Class.forName("android.os.Build$VERSION");
            Class<?> build = Class.forName("android.os.Build");
            return "Android OS " + field(version, "RELEASE") + " / API-" + field(version, "SDK_INT") + " ("
                    + field(build, "ID") + ")";
        } catch (ReflectiveOperationException | LinkageError e) {
            return "";
        }
    }

    private static String field(Class<?> cls, String name) throws ReflectiveOperationException {
        Field f = cls.getField(name);
        return String.valueOf(f.get(null));
    }

    private static Object invoke(Executable chosen, Object target, Object[] args) throws Throwable {
        Method method = (Method) chosen;
        // A public method reached through a class that is not public (an anonymous or nested class)
        // is refused by invoke unless it is made accessible.
        try {
            method.setAccessible(true);
        } catch (RuntimeException ignored) {
        }
        try {
            Object result = method.invoke(target, args);
            return method.getReturnType() == void.class ? VOID : result;
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    private static Executable pick(Executable[] candidates, String name, Object[] args, boolean wantStatic,
                                   Class<?> owner) throws NoSuchMethodException {
        Executable best = null;
        int bestScore = -1;
        for (Executable e : candidates) {
            boolean isConstructor = e instanceof Constructor;
            if (!isConstructor && (!e.getName().equals(name) || Modifier.isStatic(e.getModifiers()) != wantStatic))
                continue;
            if (e.getParameterCount() != args.length) continue;
            int score = score(e.getParameterTypes(), args);
            if (score > bestScore) {
                best = e;
                bestScore = score;
            }
        }
        if (best == null) throw new NoSuchMethodException(owner.getName() + "." + name + signature(args));
        return best;
    }

    // -1 when an argument does not fit; otherwise the number of exact fits, so that f(long) beats
    // f(Object) for a long and f(int) beats f(long) for an int.
    private static int score(Class<?>[] params, Object[] args) {
        int exact = 0;
        for (int i = 0; i < params.length; ++i) {
            int fit = fit(params[i], args[i]);
            if (fit < 0) return -1;
            exact += fit;
        }
        return exact;
    }

    private static int fit(Class<?> param, Object arg) {
        if (arg == null) return param.isPrimitive() ? -1 : 0;
        Class<?> a = arg.getClass();
        if (param.isPrimitive()) {
            if (param == boolean.class) return a == Boolean.class ? 1 : -1;
            if (param == int.class) return a == Integer.class ? 1 : -1;
            if (param == long.class) return a == Long.class ? 1 : a == Integer.class ? 0 : -1;
            return -1;
        }
        if (!param.isInstance(arg)) return -1;
        return param == a ? 1 : 0;
    }

    private static String signature(Object[] args) {
        StringBuilder s = new StringBuilder("(");
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) s.append(',');
            s.append(args[i] == null ? "null" : args[i].getClass().getSimpleName());
        }
        return s.append(')').toString();
    }
}
