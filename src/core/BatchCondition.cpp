/*
 * Holds the one shared organisation choice, empty until a caller fills it.
 */
#include "core/BatchCondition.h"

OrgSelection& TheOrgSelection()
{
    static OrgSelection selection;
    return selection;
}
