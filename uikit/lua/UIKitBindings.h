// The UI toolkit for scripts: one registration function per bound class (or family), each in the
// lua_<Class>.cpp of this folder. The shell's binding list (shell/lua/ShellBindings.cpp) runs them
// after the engine's UI types; each also registers the toolkit's components for documents and
// AddComponent by name.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenLoopScrollView(lua::Binder& binder);      // DynamicRect, ListItemBase, LoopScrollView
void OpenCenterScrollers(lua::Binder& binder);     // CenterOnChildTween, UICenterOnChild, ScrollRectExpansion
void OpenTweeners(lua::Binder& binder);            // TweenerSetting and its members, TweenPlaying
void OpenFrameAnimations(lua::Binder& binder);     // UIAnimation, UIAtlasAnimation
void OpenTextureUtility(lua::Binder& binder);
void OpenLayoutEffects(lua::Binder& binder);       // ImageFlip, UIDragHelper, AnimationCurveTutor and the other effects

}  // namespace shell_lua
