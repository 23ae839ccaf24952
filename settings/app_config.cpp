/*
 * Defines the process's one AppConfig; static storage starts it zeroed.
 */
#include "settings/app_config.h"

AppConfig g_appConfig;
