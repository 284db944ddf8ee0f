/* A library of an engine's name that answers the version check and starts but
   hands out no engine: loaded first, it ends the search without one, so the
   tests see whether it was loaded. */

__attribute__((visibility("default"))) int IFSCheckVersion(unsigned long required, char* answer,
                                                           unsigned long size)
{
    (void)required;
    if (answer != 0 && size > 0)
        answer[0] = '\0';
    return 0;
}

__attribute__((visibility("default"))) int IFSQuickInit(void)
{
    return 0;
}

__attribute__((visibility("default"))) void* IFSGetGlobalIFX(void)
{
    return 0;
}
