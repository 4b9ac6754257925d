// Everything game code needs from the engine kernel, in one include.
#pragma once

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Resources.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/TagsLayers.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/JsonUtility.h"
