/* An engine of another version for the component's tests: it answers the
   version check with a refusal and a text, as an incompatible engine would. */
#include <stdio.h>

__attribute__((visibility("default"))) int IFSCheckVersion(unsigned long required, char* answer,
                                                           unsigned long size)
{
    (void)required;
    if (answer != NULL && size > 0)
        snprintf(answer, size, "%s", "Test engine 4.5: version 0x04031300 is not served");
    return 3;
}

__attribute__((visibility("default"))) int IFSQuickInit(void)
{
    return 0;
}
