-- The framework module of the world tests: what a content framework does before the scripts run.
FrameworkLoaded = true
FrameworkTicks = 0
function Update(dt, unscaled)
  FrameworkTicks = FrameworkTicks + 1
end
