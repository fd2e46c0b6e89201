-- A module of the world tests, found through the shell's loader (a loose file or a script bundle).
return { text = "hello from " .. "mod" }
