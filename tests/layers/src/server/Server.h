#pragma once
#include "mid/Mid.h"
#include "mid_peer/MidPeer.h"
