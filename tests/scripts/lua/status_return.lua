-- The returned value is the status: a number as it is, false as 1.
if arg[1] == "false" then return false end
return tonumber(arg[1])
