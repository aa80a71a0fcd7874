// tv_argecho OUTFILE [ARGS...]
// Writes each argument it was given to OUTFILE, each followed by a NUL byte,
// so a test can see exactly what reached a started program.
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f)
        return 3;
    for (int i = 2; i < argc; ++i) {
        std::fputs(argv[i], f);
        std::fputc('\0', f);
    }
    std::fclose(f);
    return 0;
}
