// Everything of the engine stand-in in one include.
#pragma once

#include "engine/Types.h"
#include "engine/Ref.h"
#include "engine/Log.h"
#include "engine/Clock.h"
#include "engine/Scheduler.h"
#include "engine/Node.h"
#include "engine/Action.h"
#include "engine/Director.h"

#if __has_include("engine/Layer.h")
#include "engine/Layer.h"
#endif
#if __has_include("engine/View.h")
#include "engine/View.h"
#endif
#if __has_include("engine/Transition.h")
#include "engine/Transition.h"
#endif
#if __has_include("engine/Application.h")
#include "engine/Application.h"
#endif
#if __has_include("engine/Events.h")
#include "engine/Events.h"
#endif
#if __has_include("engine/Renderer.h")
#include "engine/Renderer.h"
#endif
#if __has_include("engine/NotificationCenter.h")
#include "engine/NotificationCenter.h"
#endif
#if __has_include("engine/FrameAnimate.h")
#include "engine/FrameAnimate.h"
#endif

#if __has_include("engine/FileService.h")
#include "engine/FileService.h"
#endif
#if __has_include("engine/PropertyList.h")
#include "engine/PropertyList.h"
#endif
#if __has_include("engine/KeyValueStore.h")
#include "engine/KeyValueStore.h"
#endif
#if __has_include("engine/Image.h")
#include "engine/Image.h"
#endif
#if __has_include("engine/Texture.h")
#include "engine/Texture.h"
#endif
#if __has_include("engine/SpriteFrame.h")
#include "engine/SpriteFrame.h"
#endif
#if __has_include("engine/Sprite.h")
#include "engine/Sprite.h"
#endif
#if __has_include("engine/Label.h")
#include "engine/Label.h"
#endif
#if __has_include("engine/Menu.h")
#include "engine/Menu.h"
#endif
#if __has_include("engine/AudioPlayer.h")
#include "engine/AudioPlayer.h"
#endif
#if __has_include("engine/ScrollView.h")
#include "engine/ScrollView.h"
#endif
#if __has_include("engine/EditBox.h")
#include "engine/EditBox.h"
#endif
#if __has_include("engine/ShaderProgram.h")
#include "engine/ShaderProgram.h"
#endif
#if __has_include("engine/RenderTexture.h")
#include "engine/RenderTexture.h"
#endif
#if __has_include("engine/DrawingNode.h")
#include "engine/DrawingNode.h"
#endif
#if __has_include("engine/Skeleton.h")
#include "engine/Skeleton.h"
#endif
