// The target that owns the precompiled Qt headers (cmake/Pch.h); nothing links it.
