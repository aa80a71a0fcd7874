// One warning in our own code: this fails to build where the build asks for
// that. (No header: the warning is the source's own.)

int planted(int n)
{
    int unused = 0;
    return n;
}
