/*
 * Holds the protocol's three replaceable hooks, which start out null.
 */
#include "protocol/seams.h"

LinkPort* g_linkPort = nullptr;
WindowNotifier* g_notifier = nullptr;
LinkMaker g_linkMaker = nullptr;
