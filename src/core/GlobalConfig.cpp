/*
 * Holds the single GlobalConfig, built on the first TheConfig() call.
 */
#include "core/GlobalConfig.h"

GlobalConfig& TheConfig()
{
    static GlobalConfig config;
    return config;
}
