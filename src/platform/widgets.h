// Every widget: the base (platform/widget.h), the containers and the
// standard controls.
#pragma once

#include "platform/containers.h"
#include "platform/controls.h"
#include "platform/widget.h"
