#include "lua_fixture.h"
