#include <cstdio>

int main()
{
    std::puts("zishi-server");
    return 0;
}
