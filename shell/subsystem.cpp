namespace shell {

// The shell's tables, views and screens.
void registerSubsystem()
{
}

} // namespace shell
