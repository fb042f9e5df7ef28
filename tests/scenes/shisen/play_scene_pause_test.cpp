#include "ss_scene_fixture.h"
