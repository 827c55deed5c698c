#include "server/Server.h"
