// The floor of process start: a C++ program that does nothing.
int main()
{
    return 0;
}
