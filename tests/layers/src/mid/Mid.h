#pragma once
#include "low/Low.h"
#include <QtGlobal>
