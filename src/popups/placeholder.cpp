namespace talvorn {}
